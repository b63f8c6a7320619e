"""The command-line tail rules as both launchers apply them, shared by their end-to-end tables:
(name, command line, tail). "{exe}" stands for the launcher's Windows path; the program's name
is run.exe."""

LATIN1 = "".join(map(chr, range(0x80, 0x100)))

TAIL_ROWS = [
    ("quoted path, no tail", '"{exe}"', ""),
    ("name and blanks", "run.exe   ", ""),
    ("tail verbatim", 'run.exe  --verbose "my file.txt"', '--verbose "my file.txt"'),
    ("text behind the closing quote", '"run.exe"abc  def', "abc  def"),
    ("unclosed quote", '"run.exe a b', ""),
    ("tabs", "run.exe\tA\tB \t", "A\tB \t"),
    ("controls behind the name", "run.exe\x01\x1f\r\n z", "z"),
    ("Latin-1 units", "réÿ.exe " + LATIN1, LATIN1),
    ("quotes and backslashes", 'run.exe "a""b" \\"c\\', '"a""b" \\"c\\'),
    ("fullwidth quote", "run.exe a\uff02 --evil \uff02b", "a\uff02 --evil \uff02b"),
    ("lone surrogates", "run.exe a\ud800b \udc00 \udfff\ud800", "a\ud800b \udc00 \udfff\ud800"),
]

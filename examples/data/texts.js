// Started by texts.exe (a copy of run.exe) as `texts.exe WINDOW [RECORD]`: sends texts to a Lua
// host's window by WM_COPYDATA through SendMessageA, and reads each reply from a named pipe
// that it serves. Node.js strings become bytes of the ANSI code page with WideCharToMultiByte
// (CP_ACP) and back with MultiByteToWideChar, both called through koffi, as SendMessageA is.
// The last text, "!end ...", tells the Lua side whether every reply matched; with RECORD, a
// folder, texts.json there lists what was sent (output of a program that the shell starts
// reaches no console).
const fs = require("fs");
const net = require("net");
const path = require("path");

// koffi loads the binary of this Node.js's architecture (win32_ia32 for the x86 Node.js,
// win32_x64 for the x64 one): without it nothing can be sent, so say which file is missing.
const binary = path.join(__dirname, "node_modules", "koffi", "build", "koffi",
  `${process.platform}_${process.arch}`, "koffi.node");
if (!fs.existsSync(binary)) {
  console.error(`texts.js: koffi has no binary for this Node.js (${process.arch}): ${binary} ` +
    `is missing; copy build/koffi/${process.platform}_${process.arch}/koffi.node of koffi there`);
  process.exit(2);
}
const koffi = require("koffi");

const user32 = koffi.load("user32.dll");
const kernel32 = koffi.load("kernel32.dll");
koffi.struct("COPYDATASTRUCT", { dwData: "uintptr_t", cbData: "uint32_t", lpData: "void *" });
const SendMessageA = user32.func("__stdcall", "SendMessageA", "intptr_t",
  ["intptr_t", "uint32_t", "uintptr_t", "COPYDATASTRUCT *"]);
const GetACP = kernel32.func("__stdcall", "GetACP", "uint32_t", []);
const WideCharToMultiByte = kernel32.func("__stdcall", "WideCharToMultiByte", "int",
  ["uint32_t", "uint32_t", "const char16_t *", "int", "void *", "int", "void *", "void *"]);
const MultiByteToWideChar = kernel32.func("__stdcall", "MultiByteToWideChar", "int",
  ["uint32_t", "uint32_t", "void *", "int", "void *", "int"]);
const CP_ACP = 0;
const WM_COPYDATA = 74;

// A string as bytes of the ANSI code page.
function toAnsi(text) {
  if (text.length === 0) return Buffer.alloc(0);
  const size = WideCharToMultiByte(CP_ACP, 0, text, text.length, null, 0, null, null);
  const bytes = Buffer.alloc(size);
  WideCharToMultiByte(CP_ACP, 0, text, text.length, bytes, size, null, null);
  return bytes;
}

// Bytes of the ANSI code page as a string.
function fromAnsi(bytes) {
  if (bytes.length === 0) return "";
  const units = MultiByteToWideChar(CP_ACP, 0, bytes, bytes.length, null, 0);
  const wide = Buffer.alloc(2 * units);
  MultiByteToWideChar(CP_ACP, 0, bytes, bytes.length, wide, units);
  return wide.toString("utf16le");
}

// The window's result for one text: its bytes and one zero byte, as the module's send has it.
function send(window, bytes) {
  const payload = Buffer.concat([bytes, Buffer.alloc(1)]);
  return SendMessageA(window, WM_COPYDATA, 0, { dwData: 0, cbData: payload.length, lpData: payload });
}

// Texts in the code page at hand, and one of exactly 1 MiB.
const page = GetACP();
const samples = {
  1252: "Grüße aus Köln: 5 € für ein Café, «très bien», naïve Zoë",
  1251: "Привет из Node.js: 5 € за ёжика, «Щука» и Юля",
};
const sample = samples[page] || "plain ASCII only: the code page is " + page;
const big = sample.repeat(Math.ceil((1 << 20) / sample.length)).slice(0, 1 << 20);
const texts = ["hello from Node.js", sample, 'quotes " and \\ backslashes', big];

async function main() {
  const window = Number(process.argv[2]);
  const record = process.argv[3];
  const replies = [];
  let waiting = null;
  const server = net.createServer((socket) => {
    const chunks = [];
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("end", () => {
      replies.push(Buffer.concat(chunks));
      if (waiting) waiting();
    });
  });
  await new Promise((resolve) => server.listen(`\\\\.\\pipe\\tovrel-example-${window}`, resolve));
  const nextReply = () => new Promise((resolve) => {
    waiting = () => { waiting = null; resolve(replies.shift()); };
    if (replies.length) waiting();
  });

  const sent = [];
  let matched = 0;
  for (const text of texts) {
    const bytes = toAnsi(text);
    const result = send(window, bytes);
    const reply = await nextReply();
    const want = Buffer.concat([Buffer.from(`${bytes.length} bytes: `), bytes]);
    const same = result === 1 && reply.equals(want) && fromAnsi(reply) === `${bytes.length} bytes: ${text}`;
    if (same) matched++;
    sent.push({ text, bytes: bytes.toString("base64"), result, same });
  }
  server.close();
  if (record) fs.writeFileSync(path.join(record, "texts.json"), JSON.stringify({ page, sent }));
  const verdict = matched === texts.length ? "all" : "NOT all";
  send(window, toAnsi(`!end ${verdict} ${texts.length} replies matched (code page ${page})`));
}

main().catch((error) => {
  const window = Number(process.argv[2]);
  send(window, toAnsi(`!end failed: ${error.message}`));
});

// Started by the console launcher as data\<stem>.js: writes what it received (its arguments,
// working directory and standard input) to standard output, one line to standard error, and
// ends with the exit code its first argument names.
const fs = require("fs");
const input = fs.readFileSync(0, "utf8");
process.stdout.write(JSON.stringify({ argv: process.argv, cwd: process.cwd(), input }) + "\n");
process.stderr.write("to standard error\n");
process.exitCode = Number(process.argv[2]);

// The script run.exe starts: it writes what it received into run-output.json beside itself,
// since the output of a program started through the shell reaches no console.
const fs = require("fs");
const path = require("path");
const report = { argv: process.argv.slice(2), cwd: process.cwd(), node: process.version };
const out = path.join(__dirname, "run-output.json");
fs.writeFileSync(out + ".part", JSON.stringify(report, null, 2));
fs.renameSync(out + ".part", out);

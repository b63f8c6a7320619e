// The demo's script: started by run.exe, it records what it received next to itself, since
// output of a program started through the shell does not reach the terminal.
const fs = require("fs");
const path = require("path");
const report = { argv: process.argv.slice(2), cwd: process.cwd(), node: process.version };
fs.writeFileSync(path.join(__dirname, "run-output.json"), JSON.stringify(report, null, 2));

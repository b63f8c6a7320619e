// Started by the launcher as data\<stem>.js: records the arguments, working directory and
// architecture it received in <stem>.json beside itself (output of a program that the shell starts reaches no
// terminal).
const fs = require("fs");
const path = require("path");
const out = path.join(__dirname, path.basename(__filename, ".js") + ".json");
fs.writeFileSync(out + ".part", JSON.stringify({ argv: process.argv, cwd: process.cwd(), arch: process.arch }));
fs.renameSync(out + ".part", out);

// Started as data\<stem>.js (by the console launcher, or by node.exe directly): has a program in
// its console send Ctrl+C to process group 0 (console_child.exe, beside the launcher as
// sender.exe), then waits; a Ctrl+C that arrives ends it first. OUT.timeout shows it did not.
const { spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const out = process.argv[2];
fs.writeFileSync(out + ".started", "");
spawnSync(path.join(__dirname, "..", "sender.exe"), ["x", "ctrl", "c", "0", out + ".sender"],
          { stdio: "ignore" });
setTimeout(() => fs.writeFileSync(out + ".timeout", ""), 15000);

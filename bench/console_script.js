// The script of the console launch benchmark: as soon as it runs it opens the benchmark's pipe,
// which is the moment measured.
const fs = require("fs");
fs.closeSync(fs.openSync("\\\\.\\pipe\\TovrelBenchScript", "w"));

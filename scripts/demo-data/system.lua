-- Screen metrics and the long form of a short path.
local tovrel = require "tovrel"
print(string.format("  screen: %d x %d pixels, small icons %d x %d", tovrel.getSystemMetrics(0),
  tovrel.getSystemMetrics(1), tovrel.getSystemMetrics(49), tovrel.getSystemMetrics(50)))
local long = "C:\\Program Files\\Common Files"
local short = host.shortpath(long)
print(string.format("  short form of %s: %s", long, tostring(short)))
print(string.format("  long form of %s: %s", tostring(short), tostring(tovrel.getLongPathName(short))))
local window = host.window()
tovrel.setWindowLong(window, -21, 1234)
print(string.format("  window %d: user data was %d, brought to the foreground: %d", window,
  tovrel.setWindowLong(window, -21, -1), tovrel.setForegroundWindow(window)))

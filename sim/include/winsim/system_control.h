// Test controls of the simulated file names and metrics. Not part of the platform interface.
#pragma once

namespace winsim {

// Makes a file exist under its long path and, when given, a short alias; either name finds it,
// in any letter case. Without a short alias the long path is its own short form.
void addFile(const char *longPath, const char *shortPath = nullptr);

// Sets the value of a metric, making the index known if it was not.
void setMetric(int index, int value);

// Forgets every file and restores the default metrics.
void resetSystem();

} // namespace winsim

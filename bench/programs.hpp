// The benchmarks of tovrel_bench, one function each; main picks one by its first argument.
#pragma once

// group: the name its samples are printed under ("window", "window_luajit"); previousModule, when
// not null, the path of an earlier tovrel.dll measured beside this one in the same rounds.
int windowBench(const char *luaDir, const char *group, const char *previousModule);
int copyBench(const char *luaDir, const char *label);
int serve(const char *luaDir, const char *parentWindow);
int iconBench(const char *luaDir);
int bmpBench(const char *group);
int launchBench();
int consoleLaunchBench();

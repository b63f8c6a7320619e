// An object with a dynamic initialiser, which the launcher's build check must refuse.
int answer();
int cached = answer();
int answer() { return 42; }

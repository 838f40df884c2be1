function whereShared() { return "system"; }

function whoseCommon() { return "system"; }

function whoseCommon() { return "book"; }

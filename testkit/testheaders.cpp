// The object of ovtest_headers: its precompiled header is what the test programs use.

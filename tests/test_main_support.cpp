// Keeps the unit test binary buildable while it holds no suite yet.

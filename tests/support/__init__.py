"""What the Python tests share and tools/ does not: the expected outputs kept
as files under tests/, link maps, and the report of cases. CTest puts tests/
on every Python test's import path (tests/CMakeLists.txt)."""

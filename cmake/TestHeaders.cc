// Compiles the test programs' common headers once (see PavonaTesting.cmake); runs nothing.
int main() { return 0; }

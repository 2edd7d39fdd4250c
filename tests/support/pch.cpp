// The program that makes the test programs' shared precompiled header
// (tests/CMakeLists.txt); it is never run.
int main()
{
    return 0;
}

// The host of a precompiled header that the test suites share; it runs nothing.
int main()
{
    return 0;
}

// The unit of the small program that owns a test precompiled header
// (cmake/Ostrelva.cmake, ost_precompile): it only has to compile and link.
int main()
{
    return 0;
}

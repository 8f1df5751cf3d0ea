// The unit of the small library that owns a precompiled header
// (cmake/Ostrelva.cmake, ost_precompile): it only has to compile.

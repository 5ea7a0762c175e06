# Pictures are decoded with stb_image. Only Private/Engine/ImageUtils.cpp includes it.
pkg_check_modules(BM_STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(Engine PRIVATE PkgConfig::BM_STB)

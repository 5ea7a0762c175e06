# The transport between copies is ENet (UDP). Only Private/Net includes it.
pkg_check_modules(BM_ENET REQUIRED IMPORTED_TARGET libenet)
target_link_libraries(Engine PRIVATE PkgConfig::BM_ENET)

# Collision queries run on Bullet's collision half (BulletCollision + LinearMath), in its double-precision
# build: the world spans about a million units, where single precision keeps only a tenth of a unit and
# Bullet's distance tolerances are absolute. Only Private/Collision includes Bullet, so the define stays private.
find_path(BM_BULLET_INCLUDE_DIR btBulletCollisionCommon.h PATH_SUFFIXES bullet REQUIRED)
find_library(BM_BULLET_COLLISION_LIBRARY NAMES BulletCollision-float64 REQUIRED)
find_library(BM_BULLET_MATH_LIBRARY NAMES LinearMath-float64 REQUIRED)
target_include_directories(Engine SYSTEM PRIVATE ${BM_BULLET_INCLUDE_DIR})
target_compile_definitions(Engine PRIVATE BT_USE_DOUBLE_PRECISION)
target_link_libraries(Engine PRIVATE ${BM_BULLET_COLLISION_LIBRARY} ${BM_BULLET_MATH_LIBRARY})

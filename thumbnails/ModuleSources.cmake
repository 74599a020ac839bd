# The thumbnail module's sources, shared by the Linux module and the cross-built DLL.
set(klvn_thumbnail_module_sources
  ${CMAKE_CURRENT_LIST_DIR}/Module.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Provider.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirstTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Thumbnail.cpp)

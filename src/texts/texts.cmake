# Localised texts: QtCore only, so every layer may read them.
add_library(kelora_texts STATIC ${CMAKE_CURRENT_LIST_DIR}/S.cpp ${CMAKE_CURRENT_LIST_DIR}/S.h)
target_include_directories(kelora_texts PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kelora_texts PUBLIC Qt6::Core)
kelora_warnings(kelora_texts)

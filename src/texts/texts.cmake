# Localised texts: QtCore only, so every layer may read them. The getters of S are generated
# from texts.json at build time; the generator reruns only when the data, the header template
# or the generator itself change.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KELORA_TEXTS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KELORA_TEXTS_GEN_ROOT ${CMAKE_CURRENT_BINARY_DIR}/texts_gen)
set(KELORA_TEXTS_GEN ${KELORA_TEXTS_GEN_ROOT}/texts)

add_custom_command(
  OUTPUT ${KELORA_TEXTS_GEN}/S.h ${KELORA_TEXTS_GEN}/TextsData.cpp
  COMMAND Python3::Interpreter ${KELORA_TEXTS_DIR}/gen_texts.py
    --data ${KELORA_TEXTS_DIR}/texts.json
    --header-template ${KELORA_TEXTS_DIR}/S.h.in
    --out-dir ${KELORA_TEXTS_GEN}
  DEPENDS ${KELORA_TEXTS_DIR}/gen_texts.py ${KELORA_TEXTS_DIR}/texts.json ${KELORA_TEXTS_DIR}/S.h.in
  COMMENT "Generating the text getters"
  VERBATIM)

file(GLOB KELORA_TEXTS_SOURCES CONFIGURE_DEPENDS
  ${KELORA_TEXTS_DIR}/*.cpp ${KELORA_TEXTS_DIR}/*.h)
add_library(kelora_texts STATIC ${KELORA_TEXTS_SOURCES}
  ${KELORA_TEXTS_GEN}/S.h ${KELORA_TEXTS_GEN}/TextsData.cpp)
# Nothing here needs moc.
set_target_properties(kelora_texts PROPERTIES AUTOMOC OFF)
target_include_directories(kelora_texts
  PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${KELORA_TEXTS_GEN_ROOT}
  PRIVATE ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(kelora_texts PUBLIC Qt6::Core)
kelora_warnings(kelora_texts)

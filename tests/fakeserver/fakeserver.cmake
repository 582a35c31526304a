# The protocol fake server: a library for tests and an executable a person can start.
add_library(kelora_fakeserver STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FakeServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FakeServer.h
  ${CMAKE_CURRENT_LIST_DIR}/NetTestEnv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetTestEnv.h)
target_include_directories(kelora_fakeserver PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(kelora_fakeserver PUBLIC kelora_core Qt6::HttpServer)
kelora_warnings(kelora_fakeserver)
kelora_test_code(kelora_fakeserver)
kelora_pch_reuse(kelora_fakeserver kelora_core)

add_executable(kelora_fakeserver_app ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(kelora_fakeserver_app PRIVATE kelora_fakeserver)
kelora_warnings(kelora_fakeserver_app)

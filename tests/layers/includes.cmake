# Checks that each layer of the core library includes only the layers below it:
#   utils (values, money, dates, the clock and small providers)
#   < bean (records) < database (the file layer and the tables)
#   < the services (core, currency, account, book, ...) < the interface (ui, responsive, upgradekit).
# texts is a library of its own below the core; records and tables may use it, utils may not.
# Run by ctest, or by hand: cmake -DSRC=<checkout>/src -P tests/layers/includes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SRC)
  message(FATAL_ERROR "SRC (the src folder) is not set")
endif()

set(src_folders app account bean book core currency database mvp notifyer platform responsive texts ui
                upgradekit utils widgetkit)
set(ui_folders ui responsive upgradekit app)

# Folders each layer may include, besides its own.
set(allowed_utils utils)
set(allowed_bean utils bean texts)
set(allowed_database utils bean database texts)
set(services core currency account book mvp notifyer platform widgetkit)

set(failures "")
function(check_folder folder allowed)
  file(GLOB_RECURSE files ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" top "${line}")
      if(top IN_LIST src_folders AND NOT top IN_LIST allowed)
        file(RELATIVE_PATH rel ${SRC} ${file})
        string(STRIP "${line}" line)
        string(APPEND failures "\n  ${rel}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

check_folder(utils "${allowed_utils}")
check_folder(bean "${allowed_bean}")
check_folder(database "${allowed_database}")
set(below_ui ${services} utils bean database texts)
foreach(service IN LISTS services)
  check_folder(${service} "${below_ui}")
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that run up a layer:${failures}")
endif()
message(STATUS "layers: every include runs down")

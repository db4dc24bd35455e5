# One way to declare each kind of test.
#
#   bankwright_gtest(NAME SOURCES... LINK libs...)
#       A GoogleTest executable whose cases ctest discovers one by one.
#   bankwright_gui_test(NAME SOURCES... LINK libs... [ARGS args...] [TEST_NAME name] [CUPS | NO_CUPS])
#       A QtTest executable on Qt's offscreen platform with a fixed language. CUPS prints to the
#       tests' private CUPS server (include tests/ui/cups/cups_fixture.cmake first); NO_CUPS points at a server that does not exist. Declaring the
#       same NAME again with another TEST_NAME adds a test of the existing executable.
include_guard(GLOBAL)

set(BANKWRIGHT_TEST_LANG "LANG=C.UTF-8")
# Qt makes /tmp/runtime-<user> where no runtime folder is set: the GUI tests get one in the tree.
set(BANKWRIGHT_TEST_RUNTIME_DIR "${PROJECT_BINARY_DIR}/tests/runtime")
file(MAKE_DIRECTORY "${BANKWRIGHT_TEST_RUNTIME_DIR}")
file(CHMOD "${BANKWRIGHT_TEST_RUNTIME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(BANKWRIGHT_GUI_TEST_ENV
    "QT_QPA_PLATFORM=offscreen;${BANKWRIGHT_TEST_LANG};XDG_RUNTIME_DIR=${BANKWRIGHT_TEST_RUNTIME_DIR}")

function(bankwright_gtest name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK")
    add_executable(${name} ${arg_SOURCES} ${arg_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE ${arg_LINK} GTest::gtest_main)
    gtest_discover_tests(${name} PROPERTIES ENVIRONMENT "${BANKWRIGHT_TEST_LANG}")
endfunction()

function(bankwright_gui_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "CUPS;NO_CUPS" "TEST_NAME" "SOURCES;LINK;ARGS")
    if(NOT TARGET ${name})
        add_executable(${name} ${arg_SOURCES} ${arg_UNPARSED_ARGUMENTS})
        target_link_libraries(${name} PRIVATE ${arg_LINK} Qt6::Test)
    endif()
    set(test_name ${name})
    if(arg_TEST_NAME)
        set(test_name ${arg_TEST_NAME})
    endif()
    add_test(NAME ${test_name} COMMAND ${name} ${arg_ARGS})
    set(env "${BANKWRIGHT_GUI_TEST_ENV}")
    if(arg_CUPS)
        if(NOT DEFINED BANKWRIGHT_CUPS_FIXTURE)
            message(FATAL_ERROR "${name}: include tests/ui/cups/cups_fixture.cmake first")
        endif()
        set_tests_properties(${test_name} PROPERTIES
            FIXTURES_REQUIRED ${BANKWRIGHT_CUPS_FIXTURE}
            RESOURCE_LOCK ${BANKWRIGHT_CUPS_LOCK}
            ENVIRONMENT_MODIFICATION "PRINTER=unset:;LPDEST=unset:")
        set(env "${env};${BANKWRIGHT_CUPS_TEST_ENV}")
    elseif(arg_NO_CUPS)
        set_tests_properties(${test_name} PROPERTIES
            ENVIRONMENT_MODIFICATION "PRINTER=unset:;LPDEST=unset:")
        set(env "${env};CUPS_SERVER=${PROJECT_BINARY_DIR}/tests/no-cups-here.sock")
    endif()
    set_tests_properties(${test_name} PROPERTIES ENVIRONMENT "${env}")
endfunction()

# The private CUPS server the printing tests print to, as the ctest fixture
# ${BANKWRIGHT_CUPS_FIXTURE}. A test that prints requires the fixture, adds
# ${BANKWRIGHT_CUPS_TEST_ENV} to its ENVIRONMENT and takes RESOURCE_LOCK ${BANKWRIGHT_CUPS_LOCK},
# so that the new files in the spool are its own job's.
include_guard(GLOBAL)

set(BANKWRIGHT_CUPS_FIXTURE bankwright_cups_server)
set(BANKWRIGHT_CUPS_LOCK bankwright_cups_spool)
set(BANKWRIGHT_CUPS_DIR "${PROJECT_BINARY_DIR}/tests/ui/cups-server")

# A local socket path may hold at most 107 bytes; a deep build tree keeps its socket in /tmp.
set(BANKWRIGHT_CUPS_SOCKET "${BANKWRIGHT_CUPS_DIR}/cups.sock")
string(LENGTH "${BANKWRIGHT_CUPS_SOCKET}" _bw_socket_length)
if(_bw_socket_length GREATER 100)
    string(MD5 _bw_tree_hash "${PROJECT_BINARY_DIR}")
    string(SUBSTRING "${_bw_tree_hash}" 0 12 _bw_tree_hash)
    set(BANKWRIGHT_CUPS_SOCKET "/tmp/bankwright-cups-${_bw_tree_hash}/cups.sock")
endif()

set(BANKWRIGHT_CUPS_TEST_ENV
    "CUPS_SERVER=${BANKWRIGHT_CUPS_SOCKET};BANKWRIGHT_CUPS_SPOOL=${BANKWRIGHT_CUPS_DIR}/spool")
# A destination named by the environment would override the server's default.
set(BANKWRIGHT_CUPS_ENV_MODIFICATION "PRINTER=unset:;LPDEST=unset:")

add_test(NAME cups_server_start
    COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/cups_server.sh" start
            "${BANKWRIGHT_CUPS_DIR}" "${BANKWRIGHT_CUPS_SOCKET}")
set_tests_properties(cups_server_start PROPERTIES
    FIXTURES_SETUP ${BANKWRIGHT_CUPS_FIXTURE} ENVIRONMENT_MODIFICATION "${BANKWRIGHT_CUPS_ENV_MODIFICATION}")
add_test(NAME cups_server_stop
    COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/cups_server.sh" stop "${BANKWRIGHT_CUPS_DIR}")
set_tests_properties(cups_server_stop PROPERTIES FIXTURES_CLEANUP ${BANKWRIGHT_CUPS_FIXTURE})

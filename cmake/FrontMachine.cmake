# A front machine to try the library with: ${CMAKE_BINARY_DIR}/front holds zelk-host (the host
# executable), zelk-log (the log reader), kwfront-check (the mapping file checker), the
# library and its trace build (zelk-host --trace), the counter stand-in, the host message
# library stand-in that the library imports, the C++ runtime on Windows, and the example
# mapping file, settings, scenario and request file of front/. The library reads its files
# from there and logs to front/frontlogs.
set(ZELK_FRONT_DIR ${CMAKE_BINARY_DIR}/front)
set(ZELK_FRONT_FILES
  ${CMAKE_SOURCE_DIR}/front/i_zelk_asyn.KWFront
  ${CMAKE_SOURCE_DIR}/front/zelkasyn.ini
  ${CMAKE_SOURCE_DIR}/front/FixApi.scenario
  ${CMAKE_SOURCE_DIR}/front/demo.requests
  ${CMAKE_SOURCE_DIR}/front/async.requests)

set(ZELK_FRONT_RUNTIME $<TARGET_FILE:r9sdk>)
if(WIN32)
  foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    list(APPEND ZELK_FRONT_RUNTIME ${CMAKE_BINARY_DIR}/bin/${dll})
  endforeach()
endif()

add_custom_target(front_machine ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELK_FRONT_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          $<TARGET_FILE:zelk-host> $<TARGET_FILE:zelk-log> $<TARGET_FILE:kwfront-check>
          $<TARGET_FILE:i_zelk_asyn> $<TARGET_FILE:i_zelk_asyn_trace> $<TARGET_FILE:FixApi>
          ${ZELK_FRONT_RUNTIME} ${ZELK_FRONT_FILES} ${ZELK_FRONT_DIR}
  DEPENDS ${ZELK_FRONT_FILES}
  COMMENT "Front machine in ${ZELK_FRONT_DIR}"
  VERBATIM)
add_dependencies(front_machine zelk-host zelk-log kwfront-check i_zelk_asyn i_zelk_asyn_trace FixApi
                 r9sdk)

if(NOT ZELK_FUZZ)
  set(_zelk_runner "")
  if(CMAKE_CROSSCOMPILING)
    set(_zelk_runner ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  add_test(NAME front_session
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/front_session.sh ${ZELK_FRONT_DIR} ${_zelk_runner})
  set_tests_properties(front_session PROPERTIES RUN_SERIAL ON ENVIRONMENT "WINEDEBUG=-all")
  add_test(NAME zelk_log_front
           COMMAND sh ${CMAKE_SOURCE_DIR}/tools/zelk_log_front_test.sh ${ZELK_FRONT_DIR} ${_zelk_runner})
  set_tests_properties(zelk_log_front PROPERTIES DEPENDS front_session ENVIRONMENT "WINEDEBUG=-all")

  # The README's trace is what zelk-host --trace prints. After the log reader's test: its log
  # (i_zelk_asyn_trace_) is a second one in the front machine's frontlogs.
  add_test(NAME readme_trace
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/readme_trace.sh ${ZELK_FRONT_DIR}
                   ${CMAKE_SOURCE_DIR}/README.md ${_zelk_runner})
  set_tests_properties(readme_trace PROPERTIES DEPENDS zelk_log_front RUN_SERIAL ON
                                               ENVIRONMENT "WINEDEBUG=-all")

  # Last: every log the suite wrote, scanned for passwords and tokens.
  add_test(NAME log_secret_scan
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/scan_logs.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(log_secret_scan PROPERTIES
    DEPENDS "front_session;sync_e2e_test;async_e2e_test;demo_e2e_test;legacy_exports_e2e_test;startup_e2e_test;trace_e2e_test;readme_trace")
endif()

# The DOS build's test builds (the tests are Linux programs of the Linux
# build, which runs these in DOSBox):
#   raise/UPGRD121.COM, raise/UPGRDOLD.COM, raise/PVUPGRD.COM: each program with a DOS host that
#     raises Ctrl-C, Ctrl-Break or a critical error before a chosen file
#     request (e2e/dos-raise/raise.cpp), for the cases of e2e/dos-raise/;
#   CONTRACT.COM: the host contract's checks on the DOS host
#     (hosts/host_contract_dos.cpp), for hosts/dos_contract_test.sh.
foreach(program upgrade121 upgradeold palvorin-upgrade)
  add_executable(${program}_raise ${PROJECT_SOURCE_DIR}/entry_points/${program}_main.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/dos-raise/raise.cpp)
  target_link_libraries(${program}_raise PRIVATE ${program}_run upgrade_host_dos)
  target_compile_options(${program}_raise PRIVATE ${UPGRADE_WARNINGS} ${UPGRADE_CORE_FLAGS})
  target_link_options(${program}_raise PRIVATE ${UPGRADE_PROGRAM_LINK_OPTIONS})
  set_target_properties(${program}_raise PROPERTIES LINKER_LANGUAGE C)
  upgrade_dos_link(${program}_raise ${program} ${PROJECT_BINARY_DIR}/raise)
endforeach()

add_executable(host_contract_dos ${CMAKE_CURRENT_SOURCE_DIR}/hosts/host_contract_dos.cpp)
target_link_libraries(host_contract_dos PRIVATE upgrade_host_dos)
target_compile_options(host_contract_dos PRIVATE ${UPGRADE_WARNINGS} ${UPGRADE_CORE_FLAGS})
target_link_options(host_contract_dos PRIVATE ${UPGRADE_PROGRAM_LINK_OPTIONS})
set_target_properties(host_contract_dos PROPERTIES LINKER_LANGUAGE C)
upgrade_dos_link(host_contract_dos contract ${PROJECT_BINARY_DIR})

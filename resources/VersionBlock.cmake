# Gives a program the fixed file-information block of a dotted version (a, a.b, ... a.b.c.d;
# missing parts are 0), in the section that GetFileVersion reads.
set(CORVANELLE_VERSION_BLOCK_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionBlock.cpp.in)

function(corvanelle_add_version_block target version)
  string(REPLACE "." ";" version_fields "${version}")
  list(APPEND version_fields 0 0 0 0)
  list(GET version_fields 0 CORVANELLE_VERSION_A)
  list(GET version_fields 1 CORVANELLE_VERSION_B)
  list(GET version_fields 2 CORVANELLE_VERSION_C)
  list(GET version_fields 3 CORVANELLE_VERSION_D)
  set(CORVANELLE_VERSION_TARGET ${target})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_VersionBlock.cpp)
  configure_file(${CORVANELLE_VERSION_BLOCK_TEMPLATE} ${generated} @ONLY)
  target_sources(${target} PRIVATE ${generated})
  target_link_libraries(${target} PRIVATE platform)
endfunction()

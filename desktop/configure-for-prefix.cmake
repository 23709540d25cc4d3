# Runs at install time, when the prefix is known for certain (`cmake --install --prefix` may differ
# from the configured one): writes the launcher and the menu entry for that prefix into
# CORDALUNE_STAGING, from where the install rules that follow copy them.
# In: CMAKE_INSTALL_PREFIX, CORDALUNE_BINDIR, CORDALUNE_PROGRAMDIR, CORDALUNE_TEMPLATES, CORDALUNE_STAGING.

function(cordalune_absolute out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

cordalune_absolute(bindir "${CORDALUNE_BINDIR}")
cordalune_absolute(programdir "${CORDALUNE_PROGRAMDIR}")

# Relative, so that a tree staged under DESTDIR or moved as a whole still finds its program.
file(RELATIVE_PATH CORDALUNE_LAUNCHER_TO_PROGRAM "${bindir}" "${programdir}")
if(CORDALUNE_LAUNCHER_TO_PROGRAM STREQUAL "")
  set(CORDALUNE_LAUNCHER_TO_PROGRAM ".")
endif()
if(CORDALUNE_LAUNCHER_TO_PROGRAM MATCHES "\n")
  message(FATAL_ERROR "Cordalune: the program folder ${programdir} cannot be written in the launcher")
endif()
# Inside the launcher's double quotes only \ " ` $ are special.
string(REPLACE "\\" "\\\\" CORDALUNE_LAUNCHER_TO_PROGRAM "${CORDALUNE_LAUNCHER_TO_PROGRAM}")
foreach(special "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" CORDALUNE_LAUNCHER_TO_PROGRAM "${CORDALUNE_LAUNCHER_TO_PROGRAM}")
endforeach()
configure_file("${CORDALUNE_TEMPLATES}/cordalune-launcher.in" "${CORDALUNE_STAGING}/cordalune" @ONLY)

# The Exec key is read twice: as a desktop-entry string (backslash escapes) and then as a quoted
# command line (\" \` \$ \\ inside double quotes); % starts a field code and is doubled.
set(launcher "${bindir}/cordalune")
if(launcher MATCHES "[\n\r\t]")
  message(FATAL_ERROR "Cordalune: the launcher path ${launcher} cannot be written in a desktop entry")
endif()
string(REPLACE "\\" "\\\\\\\\" quoted "${launcher}")
string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
string(REPLACE "`" "\\\\`" quoted "${quoted}")
string(REPLACE "$" "\\\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(CORDALUNE_DESKTOP_EXEC "\"${quoted}\"")
configure_file("${CORDALUNE_TEMPLATES}/cordalune.desktop.in" "${CORDALUNE_STAGING}/cordalune.desktop" @ONLY)

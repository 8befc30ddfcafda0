# Run at install time (res/CMakeLists.txt): the desktop entry names the
# installed program by its full path, so that menus list it and file managers
# start it whether or not the prefix's bin/ is on PATH (~/.local/bin often is
# not, and a TryExec that PATH cannot find hides the entry). The prefix is
# known only then: `cmake --install --prefix` and the package give it.

# One argument of Exec: quoted where it holds anything but plain path
# characters, with ", `, $ and \ escaped inside the quotes; a literal % doubled.
function(zentabi_exec_argument text out)
  if(NOT text MATCHES "^[-A-Za-z0-9/._+,:@=%]+$")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "`" "\\`" text "${text}")
    string(REPLACE "$" "\\$" text "${text}")
    set(text "\"${text}\"")
  endif()
  string(REPLACE "%" "%%" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A value of type string: a backslash is written doubled (for Exec, after
# its own quoting, as the desktop entry format orders).
function(zentabi_desktop_string text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Installs template, configured, as DESTINATION/zentabi.desktop naming
# PROGRAM. DESTINATION and PROGRAM are absolute, under the install prefix;
# the file is made in a new folder under scratch first.
function(zentabi_install_desktop_entry template destination program scratch)
  if(program MATCHES "[\n\r\t]")
    message(FATAL_ERROR "a desktop entry cannot name a program whose path holds a line break or tab: ${program}")
  endif()
  zentabi_exec_argument("${program}" exec)
  zentabi_desktop_string("${exec}" ZENTABI_EXEC)
  zentabi_desktop_string("${program}" ZENTABI_TRY_EXEC)
  # A folder of its own: installs into two prefixes may run at once.
  string(RANDOM LENGTH 12 unique)
  set(staging "${scratch}/desktop-entry-${unique}")
  configure_file("${template}" "${staging}/zentabi.desktop" @ONLY)
  file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${staging}/zentabi.desktop")
  file(REMOVE_RECURSE "${staging}")
endfunction()

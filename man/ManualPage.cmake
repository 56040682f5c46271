# Writes the manual page: the template with the program's own help texts (the
# usage, the -o options and the sieve types) set in as preformatted blocks, so
# that the page always says what the program says.
#   cmake -DPROGRAM=ccribler -DTEMPLATE=ccribler.1.in -DOUTPUT=ccribler.1 -DVERSION=x.y -P ManualPage.cmake

# The text that "PROGRAM option" prints, made safe for roff: a backslash is
# written \e; minus signs, quotes, circumflexes and tildes are named, so that no
# typesetter turns them into other glyphs and an option copied from the page
# still works; a line that begins with a full stop is not taken for a request.
function(help_text option variable)
  execute_process(COMMAND "${PROGRAM}" ${option}
    OUTPUT_VARIABLE text RESULT_VARIABLE status WORKING_DIRECTORY "${SCRATCH}")
  if(NOT status EQUAL 0 OR text STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${option} failed (${status})")
  endif()
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "'" "\\(aq" text "${text}")
  string(REPLACE "`" "\\(ga" text "${text}")
  string(REPLACE "^" "\\(ha" text "${text}")
  string(REPLACE "~" "\\(ti" text "${text}")
  string(REGEX REPLACE "(^|\n)\\." "\\1\\\\&." text "${text}")
  string(STRIP "${text}" text)
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The help options write nothing, but they run where they cannot touch a
# Cribler.ini of the build.
get_filename_component(SCRATCH "${OUTPUT}" DIRECTORY)
help_text(-h USAGE_TEXT)
help_text(-ho OPTIONS_TEXT)
help_text(-ht TYPES_TEXT)

file(READ "${TEMPLATE}" page)
string(CONFIGURE "${page}" page @ONLY)
file(WRITE "${OUTPUT}" "${page}")

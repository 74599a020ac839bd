# cmake -DPROGRAM=path -DNAME=name -DVERSION=x.y -DOUTPUT=file.1 -P ManPage.cmake
# Writes a program's manual page from its own --help, and for kelvane from every command's
# --help too, so the page says exactly what the program says.

function(run_help out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed: ${result}")
  endif()
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff shows it verbatim: escapes, minus signs, and no line read as a request.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

run_help(help)
# "Usage: SYNOPSIS", a blank line, then the description whose opening words up to the first
# colon make the one-line summary.
string(REGEX MATCH "^Usage: ([^\n]*)\n\n(.*)$" found "${help}")
if(NOT found)
  message(FATAL_ERROR "${PROGRAM} --help does not start with a usage line")
endif()
set(synopsis "${CMAKE_MATCH_1}")
set(description "${CMAKE_MATCH_2}")
string(REGEX MATCH "^[^:]*" summary "${description}")
string(REPLACE "\n" " " summary "${summary}")
string(SUBSTRING "${summary}" 0 1 first)
string(TOLOWER "${first}" first)
string(SUBSTRING "${summary}" 1 -1 rest)
string(REPLACE "-" "\\-" summary "${first}${rest}")

string(TOUPPER "${NAME}" title)
roff(synopsis "${synopsis}")
roff(description "${description}")
set(page ".TH ${title} 1 \"\" \"Kelvane ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${summary}\n.SH SYNOPSIS\n${synopsis}.SH DESCRIPTION\n${description}")

# The command list: "  group name    summary" lines between "Commands:" and a blank line.
string(REGEX MATCH "\nCommands:\n(([^\n]+\n)+)" commands "${help}\n")
if(commands)
  string(APPEND page ".SH COMMANDS\n")
  string(REGEX MATCHALL "\n  [a-z]+( [a-z]+)?  " titles "\n${CMAKE_MATCH_1}")
  foreach(command ${titles})
    string(STRIP "${command}" command)
    string(REPLACE " " ";" words "${command}")
    run_help(text ${words})
    roff(text "${text}")
    string(APPEND page ".SS \"${NAME} ${command}\"\n${text}")
  endforeach()
endif()

set(see_also)
foreach(other KLVN kelvane klvn-thumbnailer)
  if(NOT other STREQUAL NAME)
    list(APPEND see_also ".BR ${other} (1)")
  endif()
endforeach()
list(JOIN see_also ",\n" see_also)
string(APPEND page ".SH SEE ALSO\n${see_also}\n")
file(WRITE "${OUTPUT}" "${page}")

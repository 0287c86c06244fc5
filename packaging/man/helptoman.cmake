# Makes a tool's manual page from its --help text.
# Given: PROGRAM (the built tool), NAME (its file name), PAGE (the page's
# name), VERSION, OUTPUT.
execute_process(COMMAND "${PROGRAM}" --help
    OUTPUT_VARIABLE help RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${NAME} --help failed (${status}): ${errors}")
endif()

# A usage line names the program as it was called: by its name, not the
# build's path.
string(REPLACE "${PROGRAM}" "${NAME}" help "${help}")

# The text stands as it is, in a no-fill block: a backslash is written \e,
# and a line that begins with a dot or an apostrophe is guarded by \&.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
if(NOT help MATCHES "\n$")
    string(APPEND help "\n")
endif()

string(TOUPPER "${PAGE}" title)
file(WRITE "${OUTPUT}.tmp"
".TH ${title} 1 \"\" \"Ripstation ${VERSION}\" \"Ripstation\"
.SH NAME
${PAGE} \\- ${NAME}, one of Ripstation's tools
.SH SYNOPSIS
.B ${NAME}
(in Ripstation's private folder, \\fIprefix\\fP/libexec/ripstation)
.SH DESCRIPTION
The text of
.BR \"${NAME} --help\" :
.PP
.nf
${help}.fi
.SH SEE ALSO
.BR ripstation (1),
.BR ripstation-setup (1)
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

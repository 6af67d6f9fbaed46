# Writes a manual page with the project's version in the footer of its .TH line, which the source
# leaves at the bare name so that it reads as it is (man -l doc/d88cut.1):
#   cmake -DINPUT=... -DOUTPUT=... -DVERSION=... -P this
file(READ ${INPUT} page)
string(REGEX MATCH "\n\\.TH D88CUT 1 [0-9-]+ \"d88cut\" " title "${page}")
if(NOT title)
  message(FATAL_ERROR "${INPUT} has no line .TH D88CUT 1 DATE \"d88cut\" to put the version in")
endif()
string(REPLACE "\"d88cut\"" "\"d88cut ${VERSION}\"" versioned "${title}")
string(REPLACE "${title}" "${versioned}" page "${page}")
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(WRITE ${OUTPUT} "${page}")

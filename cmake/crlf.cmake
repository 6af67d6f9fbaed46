# Copies a text file with CR LF line ends, for the Windows archive, and with BOM=ON starting
# with a UTF-8 byte order mark, without which Notepad before Windows 10 1903 reads a file as
# the system's code page (Shift_JIS on a Japanese system):
# cmake -DINPUT=... -DOUTPUT=... [-DBOM=ON] -P this
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  string(ASCII 239 187 191 mark)
  string(PREPEND text "${mark}")
endif()
file(WRITE ${OUTPUT} "${text}")

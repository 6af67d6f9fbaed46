cmake_minimum_required(VERSION 3.25)
# Writes the page: TEMPLATE with the style sheet STYLE and the scripts SCRIPTS (in that order,
# as one script) put inside it, and a Content-Security-Policy that lets the page run exactly
# these two and load nothing: their SHA-256 hashes, WebAssembly compiled from the page's own
# bytes (which the script fetches as a data: URL), and no other source of any kind.

# Base64 of a hexadecimal string, as CSP hashes are written.
function(hex_to_base64 hex result)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(text "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" digits)
    math(EXPR value "0x${group} << (4 * (6 - ${digits}))")
    math(EXPR characters "${digits} * 2 / 3 + 1")
    foreach(shift 18 12 6 0)
      if(characters GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 character)
        string(APPEND text "${character}")
        math(EXPR characters "${characters} - 1")
      else()
        string(APPEND text "=")
      endif()
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

function(csp_hash text result)
  string(SHA256 hex "${text}")
  hex_to_base64("${hex}" base64)
  set(${result} "'sha256-${base64}'" PARENT_SCOPE)
endfunction()

file(READ "${STYLE}" style)
set(script "")
foreach(source IN LISTS SCRIPTS)
  file(READ "${source}" text)
  string(APPEND script "${text}\n")
endforeach()
# Inside a script element only "</script" and "<!--" mean anything to HTML; in JavaScript,
# "<\/" is "</" and "<\!" is "<!" wherever either can stand.
string(REGEX REPLACE "</([Ss][Cc][Rr][Ii][Pp][Tt])" "<\\\\/\\1" script "${script}")
string(REPLACE "<!--" "<\\!--" script "${script}")

csp_hash("${style}" style_hash)
csp_hash("${script}" script_hash)
set(policy "default-src 'none'; script-src ${script_hash} 'wasm-unsafe-eval'; ")
string(APPEND policy "style-src ${style_hash}; connect-src data:; base-uri 'none'; ")
string(APPEND policy "form-action 'none'")

file(READ "${TEMPLATE}" page)
string(REPLACE "@POLICY@" "${policy}" page "${page}")
string(REPLACE "@STYLE@" "${style}" page "${page}")
# Last, so that nothing in the script is taken for a place holder.
string(REPLACE "@SCRIPT@" "${script}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")

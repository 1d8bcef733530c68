# cmake -DIN=<help2man's page> -DOUT=<the page> -P tidy-page.cmake
#
# Where help2man's page and the include files tell the same thing twice, or
# run into each other, the page is put right here.
file(READ "${IN}" page)

# The section of the page from its heading to the next section: the text
# before it, the section itself and the text after it.
function(split_at_section page heading before section after)
  string(FIND "${page}" "\n.SH ${heading}\n" at)
  if(at LESS 0)
    set(${section} "" PARENT_SCOPE)
    return()
  endif()
  math(EXPR body "${at} + 1")
  string(SUBSTRING "${page}" 0 ${body} head)
  string(SUBSTRING "${page}" ${body} -1 rest)
  string(SUBSTRING "${rest}" 1 -1 past_heading)
  string(FIND "${past_heading}" "\n.SH " next)
  if(next LESS 0)
    set(tail "")
  else()
    math(EXPR next "${next} + 2")
    string(SUBSTRING "${rest}" ${next} -1 tail)
    string(SUBSTRING "${rest}" 0 ${next} rest)
  endif()
  set(${before} "${head}" PARENT_SCOPE)
  set(${section} "${rest}" PARENT_SCOPE)
  set(${after} "${tail}" PARENT_SCOPE)
endfunction()

# The description keeps every paragraph of --help. Where the include file
# gives the page an EXIT STATUS section, the "Exit status:" paragraph of
# --help would tell the statuses a second time, in other words: it is left
# out. It ends where the next unindented paragraph, subsection or section
# begins.
set(heading "\n.SS \"Exit status:\"\n")
string(FIND "${page}" "\n.SH \"EXIT STATUS\"\n" has_section)
string(FIND "${page}" "${heading}" at)
if(has_section GREATER_EQUAL 0 AND at GREATER_EQUAL 0)
  string(LENGTH "${heading}" heading_length)
  math(EXPR body "${at} + ${heading_length}")
  string(SUBSTRING "${page}" ${body} -1 rest)
  string(LENGTH "${rest}" end)
  foreach(next "\n.PP\n" "\n.SS " "\n.SH ")
    string(FIND "\n${rest}" "${next}" found)
    if(found GREATER_EQUAL 0 AND found LESS end)
      set(end ${found})
    endif()
  endforeach()
  string(SUBSTRING "${page}" 0 ${at} before)
  string(SUBSTRING "${rest}" ${end} -1 after)
  set(page "${before}\n${after}")
endif()

# The include files list the variables as tagged paragraphs; a paragraph
# that --help's "Environment:" adds after them is indented like their text
# and would read as part of the last one. It stands flush instead.
split_at_section("${page}" ENVIRONMENT before section after)
if(section)
  string(REPLACE "\n.IP\n" "\n.PP\n" section "${section}")
  set(page "${before}${section}${after}")
endif()

file(WRITE "${OUT}" "${page}")

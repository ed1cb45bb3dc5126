# A development build's web root: public/ as it is, except that the client's
# game origin is the local stand-in. Run with -DSRC= -DDST= -DORIGIN= -DSTAMP=.
file(REMOVE_RECURSE "${DST}")
file(COPY "${SRC}/" DESTINATION "${DST}")
set(core "${DST}/client/core.js")
file(READ "${core}" text)
string(REGEX REPLACE "export const GAME_ORIGIN = '[^']*';" "export const GAME_ORIGIN = '${ORIGIN}';" changed "${text}")
if(changed STREQUAL text)
  message(FATAL_ERROR "client/core.js names no GAME_ORIGIN to point at ${ORIGIN}")
endif()
file(WRITE "${core}" "${changed}")
file(TOUCH "${STAMP}")

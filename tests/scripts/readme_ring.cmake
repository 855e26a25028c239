# The README shows docs/examples/ring.sh as it is, so the script that the
# guide's ring picture comes from is the one a reader copies.
#   cmake -DSOURCE=... -P readme_ring.cmake
cmake_minimum_required(VERSION 3.16)

file(READ ${SOURCE}/docs/examples/ring.sh script)
file(READ ${SOURCE}/README.md readme)
string(FIND "${readme}" "```sh\n${script}```\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not quote docs/examples/ring.sh as it is")
endif()

# Writes a C++ source that holds a data file's bytes as an array:
#   cmake -DINPUT=file -DDATA_NAME=data/... -DOUTPUT=file.cpp -DSYMBOL=name -DHEADER=path/of/header.h
#         -DSIZE_NAME=CONSTANT -P embed.cmake
# The header declares the array with the constant as its size; the source
# fails to compile when the file's length is not that constant.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " body "${body}")
file(WRITE ${OUTPUT}.tmp
"// Generated at build time from ${DATA_NAME}; edit that file, not this one.
#include \"${HEADER}\"

static_assert(${bytes} == ${SIZE_NAME}, \"${DATA_NAME} is not ${SIZE_NAME} bytes long\");
const unsigned char ${SYMBOL}[${SIZE_NAME}] = {
    ${body}
};
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)

#pragma once

// What the JSON kit keeps per thread between parses; implemented in json.cpp, beside the parser
// and the document pool it frees.
namespace ondrika::json {

// Frees what this thread keeps between parses (the parser's working buffers, sized after the
// largest text it read, and the finished documents kept for reuse), for a thread that has read
// its large texts and reads few more; documents still held stay valid.
void releaseThreadBuffers();

}  // namespace ondrika::json

#pragma once
// The encoder's hot loops are built three times, for processors with AVX2 (eight 32-bit lanes),
// with SSE4.1 (four lanes, multiplied as whole vectors) and for any x86-64 processor, and the
// program picks one when it loads. Elsewhere they are built once.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SQ_MPEG_VECTOR_CLONES __attribute__((target_clones("avx2", "sse4.1", "default")))
#else
#define SQ_MPEG_VECTOR_CLONES
#endif

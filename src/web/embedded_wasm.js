// For the build whose WebAssembly is inside pendlik.js (-sSINGLE_FILE): the
// module is compiled from the bytes it carries. Left to itself the loader
// first fetches them from their data: address, which the page's
// Content-Security-Policy refuses, loudly, before it falls back to this.
Module['instantiateWasm'] = (imports, receive) => {
    WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports)
        .then((result) => receive(result.instance), (error) => abort(error));
    return {};
};

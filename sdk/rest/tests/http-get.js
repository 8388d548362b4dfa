// Fetches one URL with Node's own (strict) HTTP client and prints what it
// read as JSON: status, status message, raw header pairs and the body in
// base64. A response the client refuses ends the process with code 1.
'use strict';
const http = require('http');

const request = http.get(process.argv[2], { agent: false }, (response) => {
  const chunks = [];
  response.on('data', (chunk) => chunks.push(chunk));
  response.on('end', () => {
    process.stdout.write(JSON.stringify({
      status: response.statusCode,
      statusMessage: response.statusMessage,
      headers: response.rawHeaders,
      body: Buffer.concat(chunks).toString('base64'),
    }));
  });
  response.on('error', (error) => fail(error));
});
request.setTimeout(5000, () => request.destroy(new Error('timed out')));
request.on('error', (error) => fail(error));

function fail(error) {
  process.stderr.write(String(error && (error.code || error.message)));
  process.exit(1);
}

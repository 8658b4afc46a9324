-- wrk script: PUT /api/v1/users spending one gem from a pool of devices per connection thread
-- (run login.lua first so the accounts exist; the bench server gives them a large balance).
local counter = 0
local threads = {}
function setup(thread)
  thread:set("tid", counter)
  counter = counter + 1
  table.insert(threads, thread)
end
function init(args)
  n = 0
  failures = 0
  pool = tonumber(os.getenv("BENCH_DEVICES_PER_THREAD") or "250")
end
function request()
  n = n + 1
  local dev = string.format("bench-%d-%d", tid, n % pool)
  local body = string.format('{"gem":-1,"device_id":"%s"}', dev)
  return wrk.format("PUT", "/api/v1/users", {["Content-Type"] = "application/json"}, body)
end
-- Every reply must be HTTP 200 with envelope code 200; the count of others is printed.
function response(status, headers, body)
  if status ~= 200 or not string.find(body, '"code":200', 1, true) then
    failures = failures + 1
  end
end
function done(summary, latency, requests)
  local total = 0
  for _, t in ipairs(threads) do total = total + t:get("failures") end
  io.write(string.format("refused or failed replies: %d\n", total))
end
